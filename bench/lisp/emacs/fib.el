;;; fib.el --- naive doubly recursive Fibonacci, sums reduced modulo 9973  -*- lexical-binding: t -*-
(defun fib (n)
  (if (< n 2) n (% (+ (fib (- n 1)) (fib (- n 2))) 9973)))
(princ (format "%d\n" (fib 27)))
