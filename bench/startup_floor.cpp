// An empty program linked the way the creator and the viewer are: what starting a process
// costs before any of their own code runs.
int main() {
    return 0;
}
