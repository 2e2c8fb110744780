(setq a initvar)
'value-not-printed
