(setq y 'from-c)
