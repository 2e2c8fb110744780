(println 0)
(exit)
