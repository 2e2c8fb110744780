;;; objects.el --- a three-deep class hierarchy, sends and super sends  -*- lexical-binding: t -*-
;; The classes are cl-defstruct records, each including its parent's slots
;; (class-a holds a, class-b adds b, class-c adds c); val and bump are
;; generic functions whose methods dispatch on the record's type, and
;; cl-call-next-method is the super send.
(require 'cl-lib)
(cl-defstruct (class-a (:constructor make-class-a (k &aux (a k))))
  a)
(cl-defstruct (class-b (:include class-a)
                       (:constructor make-class-b (k &aux (a k) (b (% (* k 3) 97)))))
  b)
(cl-defstruct (class-c (:include class-b)
                       (:constructor make-class-c
                                     (k &aux (a k) (b (% (* k 3) 97)) (c (% (* k 5) 97)))))
  c)
(cl-defgeneric val (o))
(cl-defgeneric bump (o))
(cl-defmethod val ((o class-a)) (class-a-a o))
(cl-defmethod bump ((o class-a)) (setf (class-a-a o) (% (1+ (class-a-a o)) 97)))
(cl-defmethod val ((o class-b)) (+ (class-b-b o) (cl-call-next-method)))
(cl-defmethod val ((o class-c)) (% (+ (class-c-c o) (cl-call-next-method)) 97))
(setq objs (list (make-class-c 1) (make-class-c 2) (make-class-b 3) (make-class-a 4)
                 (make-class-c 5)))
(setq total 0)
(dotimes (_i 300)
  (dotimes (_j 200)
    (dolist (o objs)
      (bump o)
      (setq total (% (+ total (val o)) 9973)))))
(princ (format "%d\n" total))
