/* Again one "ok()", found by comparing four bytes at a time from the start. */
ok() 9
