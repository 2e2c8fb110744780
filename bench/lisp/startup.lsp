; startup: start and exit
(print 0)
(exit)
