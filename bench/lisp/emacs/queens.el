;;; queens.el --- 8 queens by backtracking, three times over  -*- lexical-binding: t -*-
;; Counts the solutions over the list of the columns placed so far.
(defun safe (col dist placed)
  (cond ((null placed) t)
        ((= (car placed) col) nil)
        ((= (abs (- (car placed) col)) dist) nil)
        (t (safe col (1+ dist) (cdr placed)))))
(defun place (row n placed)
  (if (= row n) 1 (try-cols 0 row n placed)))
(defun try-cols (col row n placed)
  (if (= col n) 0
    (+ (if (safe col 1 placed) (place (1+ row) n (cons col placed)) 0)
       (try-cols (1+ col) row n placed))))
(setq total 0)
(dotimes (_k 3) (setq total (+ total (place 0 8 nil))))
(princ (format "%d\n" total))
