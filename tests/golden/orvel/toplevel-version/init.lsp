(print 'init-ran)
