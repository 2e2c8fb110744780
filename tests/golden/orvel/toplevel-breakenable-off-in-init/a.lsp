(setq x 'from-a)
