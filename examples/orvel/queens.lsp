; Every solution of the n-queens puzzle, found by backtracking over lists.
; A placement is the list of the columns of the queens placed so far, the
; queen of the newest row first.

; Whether a queen in column col of the next row is safe from the queens
; already placed: no shared column and no shared diagonal.
(defun safe (col placed)
  (prog (distance)
    (setq distance 1)
   next
    (cond ((null placed) (return t))
          ((= col (car placed)) (return nil))
          ((= (abs (- col (car placed))) distance) (return nil)))
    (setq placed (cdr placed) distance (1+ distance))
    (go next)))

; Every way to complete the placement to n rows, as a list of placements.
(defun complete (n placed)
  (if (= (length placed) n)
      (list (reverse placed))
      (let ((found nil))
        (dotimes (col n found)
          (if (safe col placed)
              (setq found (append found (complete n (cons col placed)))))))))

(defun queens (n) (complete n nil))

; One solution drawn as a board, a row per line.
(defun draw (placement)
  (dolist (col placement)
    (dotimes (i (length placement))
      (princ (if (= i col) "Q " ". ")))
    (terpri)))
