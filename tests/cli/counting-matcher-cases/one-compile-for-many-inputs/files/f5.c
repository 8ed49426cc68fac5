/* Holds a single "ok()", which BMatch reports through startp[0] and endp[0]. */
ok() 5
