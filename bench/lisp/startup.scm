(display 0) (newline)
(quit)
