// Outside the folder the escape test mounts: a script name must not reach it.
main()
{
    println("escaped");
}
