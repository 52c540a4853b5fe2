// A static program that does nothing: what starting any program costs here.
int main() { return 0; }
