(setq *breakenable* nil)
(eval 'u)
(setq never 1)
