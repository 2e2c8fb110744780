(setq z 3)
