(setq x 1)
(quote)
(setq y 2)
