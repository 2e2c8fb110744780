; objects as closures that take a message; a subclass keeps its
; superclass's closure and sends it what it does not answer itself
(define (make-a a)
  (lambda (msg)
    (case msg
      ((val) a)
      ((bump) (set! a (remainder (+ a 1) 97)) a))))
(define (make-b k)
  (let ((super (make-a k)) (b (remainder (* k 3) 97)))
    (lambda (msg)
      (case msg
        ((val) (+ b (super 'val)))
        (else (super msg))))))
(define (make-c k)
  (let ((super (make-b k)) (c (remainder (* k 5) 97)))
    (lambda (msg)
      (case msg
        ((val) (remainder (+ c (super 'val)) 97))
        (else (super msg))))))
(define objs (list (make-c 1) (make-c 2) (make-b 3) (make-a 4) (make-c 5)))
(define total 0)
(do ((i 0 (+ i 1))) ((= i 60000))
  (for-each (lambda (o)
              (o 'bump)
              (set! total (remainder (+ total (o 'val)) 9973)))
            objs))
(display total) (newline)
(quit)
