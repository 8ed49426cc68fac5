/* A search that resumes after the match finds no second "ok()", and BMatch returns 0. */
ok() 3
