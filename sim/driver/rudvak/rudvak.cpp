// Rudvak32.dll for the Windows tests: only its version block is read, so the
// library has no code of its own.
