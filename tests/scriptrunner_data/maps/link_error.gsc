// A call to a function that the named file does not define: the load
// stops when the files link.
main()
{
    println("never");
    maps\_tree_include::notdefined();
}
