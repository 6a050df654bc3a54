velmora: e*.src: no such file
