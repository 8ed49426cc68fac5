/* The match starts at the first byte, so nothing precedes it in the text. */
ok() 8
