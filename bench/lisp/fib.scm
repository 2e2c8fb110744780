(define (fib n)
  (if (< n 2) n (remainder (+ (fib (- n 1)) (fib (- n 2))) 9973)))
(display (fib 27)) (newline)
(quit)
