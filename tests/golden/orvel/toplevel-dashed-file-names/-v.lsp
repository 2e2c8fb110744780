(setq also 'yes)
