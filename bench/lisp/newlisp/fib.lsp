(define (fib n)
  (if (< n 2) n (% (+ (fib (- n 1)) (fib (- n 2))) 9973)))
(println (fib 27))
(exit)
