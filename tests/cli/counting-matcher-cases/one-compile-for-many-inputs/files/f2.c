/* The match is the first four bytes; the space and the digit stay outside it. */
ok() 2
