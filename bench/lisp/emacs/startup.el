;;; startup.el --- start and exit  -*- lexical-binding: t -*-
(princ "0\n")
