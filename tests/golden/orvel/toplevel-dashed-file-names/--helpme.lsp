(setq loaded 'yes)
