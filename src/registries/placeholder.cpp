// Filled in with the windows of this subsystem.
