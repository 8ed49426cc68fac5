/* Matches at the start like the numbered texts; the words after "ok()" are not part of the match. */
ok() in a list
