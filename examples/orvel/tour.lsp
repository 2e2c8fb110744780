; A first tour of orvel's core: variables, quoting, backquote templates,
; functions built from lambda lists, macros, and the break loop.

; Global variables are symbols with values.
(setq greeting "hello, world")
(setq primes '(2 3 5 7 11))

; A backquote template fills in evaluated parts; ,@ splices a list in.
(setq report `(the primes are ,@primes and the greeting is ,greeting))

; A lambda list with an optional and a rest parameter.
(setq describe
      '(lambda (name &optional kind &rest notes)
         `(,name is a ,kind with notes ,notes)))

; A macro is a lambda list tagged macro: it receives its arguments
; unevaluated, and the form it returns is evaluated in its place.
(setq assign-both
      '(macro (a b value)
         `(setq ,a ,value ,b ,value)))
