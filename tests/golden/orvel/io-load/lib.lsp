(setq x 10)
(print 'inside)
"last value"
