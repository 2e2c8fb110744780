(setq a 'loaded-a)
