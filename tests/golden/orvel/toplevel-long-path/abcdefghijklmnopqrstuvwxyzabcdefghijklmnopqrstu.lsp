(setq never 1)
