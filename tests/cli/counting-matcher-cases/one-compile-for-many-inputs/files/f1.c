/* One match for the counting matcher: BMatch finds "ok()" at offset 0 and ends it at offset 4. */
ok() 1
