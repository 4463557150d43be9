// Filled in by the grid and binding layers.
