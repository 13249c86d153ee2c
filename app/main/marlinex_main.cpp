// Process entry of marlinex.
int main() { return 0; }
