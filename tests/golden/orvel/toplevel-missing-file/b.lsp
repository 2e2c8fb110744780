(setq b 'loaded-b)
