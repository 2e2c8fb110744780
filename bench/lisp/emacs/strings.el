;;; strings.el --- concat, substring, string-to-list, number conversions  -*- lexical-binding: t -*-
;; c counts the characters plus 2, as the other programs do.
(setq total 0)
(dotimes (_i 250)
  (dotimes (j 400)
    (let* ((s (concat "x" (number-to-string j) "y"))
           (n (string-to-number (substring s 1 -1)))
           (c (+ 2 (length (string-to-list s))))
           (m (length (symbol-name
                       (intern (concat (string-to-list (substring s 0 3))))))))
      (setq total (% (+ total n c m) 9973)))))
(princ (format "%d\n" total))
