; fib: naive doubly recursive Fibonacci, sums reduced modulo 9973
(defun fib (n)
  (if (< n 2) n (rem (+ (fib (- n 1)) (fib (- n 2))) 9973)))
(print (fib 27))
(exit)
