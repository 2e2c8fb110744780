; Bank accounts as objects: a class with instance variables and methods,
; a subclass that adds to them and calls up to its superclass, and a class
; variable shared by every account.

(setq Account (Class 'new))
(Account 'ivars '(owner balance))
(Account 'cvars '(opened))

; isnew runs when an account is made: (Account 'new "name" amount).
(Account 'answer 'isnew '(who amount)
  '((setq owner who balance amount)
    (setq opened (if opened (1+ opened) 1))
    self))
(Account 'answer 'balance '() '(balance))
(Account 'answer 'deposit '(amount)
  '((setq balance (+ balance amount))))
(Account 'answer 'withdraw '(amount)
  '((if (> amount balance)
        (error "insufficient funds" amount)
        (setq balance (- balance amount)))))
(Account 'answer 'opened '() '(opened))

; A savings account also has a rate, in percent, and adds its interest.
(setq Savings (Class 'new Account))
(Savings 'ivars '(rate))
(Savings 'answer 'isnew '(who amount percent)
  '((setq rate percent)
    (self 'sendsuper 'isnew who amount)))
(Savings 'answer 'add-interest '()
  '((self 'deposit (/ (* balance rate) 100))))
