(print 'prog-ran)
