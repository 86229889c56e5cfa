// The program of a folder's link check: the folder's objects are linked whole
// against the folders below it, so a call into a folder above fails to link.
int main() { return 0; }
