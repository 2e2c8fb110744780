;;; biglive.el --- a live list of 200,000 conses beside garbage lists  -*- lexical-binding: t -*-
;; The live list is grown while garbage lists are built and dropped beside
;; it, then walked.
(defun junk (k acc)
  (if (= k 0) acc (junk (1- k) (cons k acc))))
(setq live nil)
(dotimes (_i 200)
  (dotimes (j 1000)
    (setq live (cons (% j 7) live))
    (junk 4 nil)))
(setq total 0)
(setq rest live)
(dotimes (_i 200)
  (dotimes (_j 1000)
    (setq total (% (+ total (car rest)) 9973))
    (setq rest (cdr rest))))
(princ (format "%d\n" total))
