int inside(void)
{
}
