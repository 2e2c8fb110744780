(setq initvar 42)
'not-printed
