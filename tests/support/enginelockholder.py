"""Takes the embedded engine's lock-table mutex of one archive and keeps it, as a
program killed inside the engine's lock manager leaves it: enginelockholder.py LOCKFILE.
The lock file is the one the engine keeps for the archive in its lock folder; the
mutex sits at byte 16 of it, process-shared and not robust, so a holder that dies
leaves it taken for every process that still maps the file. Says "held" and waits to
be killed."""
import ctypes
import fcntl
import mmap
import os
import sys
import time

fd = os.open(sys.argv[1], os.O_RDWR)
# As the engine does while it uses the lock table: the next opener is not its first
# user and does not set the table up anew.
fcntl.flock(fd, fcntl.LOCK_SH)
table = mmap.mmap(fd, 4096, mmap.MAP_SHARED, mmap.PROT_READ | mmap.PROT_WRITE)
page = (ctypes.c_char * 4096).from_buffer(table)
libc = ctypes.CDLL("libc.so.6")
if libc.pthread_mutex_lock(ctypes.c_void_p(ctypes.addressof(page) + 16)) != 0:
    sys.exit(1)
print("held", flush=True)
while True:
    time.sleep(1)
