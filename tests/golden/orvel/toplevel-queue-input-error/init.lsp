(setq *standard-input* `((,41)))
