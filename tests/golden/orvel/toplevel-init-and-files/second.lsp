; a comment on the last line without newline
(setq b `(,a ,initvar)) ; done