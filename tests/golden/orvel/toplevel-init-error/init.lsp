(setq ok 'yes)
(quote)
(setq never 1)
