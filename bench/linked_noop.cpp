// The reference of the start-up benchmark: a program that does nothing but is linked with libcurl,
// so that starting it loads libcurl and its libraries as a client of the services would.
int main() { return 0; }
